-- bench/peer/instances/main.lua: the peer side of bench/instance_peer_bench: COUNT entities in a 1024 x 768
-- window at 60 frames a second, each a table with an update method (x = x + vx, wrapping at the edge)
-- and/or drawn with an 8 x 8 image; the same room as bench/instance_scene.
-- Usage: love bench/peer/instances COUNT step|draw|both [jitoff]

local W, H = 1024, 768
local count, step, draw = 1000, true, false
local entities = {}
local image

local Entity = {}
Entity.__index = Entity

function Entity.new(i)
    return setmetatable({x = (i * 7) % W, y = (i * 13) % H, vx = 1 + (100000 + i) % 3}, Entity)
end

function Entity:update()
    self.x = self.x + self.vx
    if self.x > W then self.x = 0 end
end

function love.load(arg)
    count = tonumber(arg[1]) or count
    local mode = arg[2] or "step"
    step, draw = mode ~= "draw", mode ~= "step"
    if arg[3] == "jitoff" and jit then jit.off() end
    love.window.setMode(W, H, {vsync = 0, resizable = false})
    local data = love.image.newImageData(8, 8)
    data:mapPixel(function(x, y) return x * 32 / 255, y * 32 / 255, 200 / 255, 1 end)
    image = love.graphics.newImage(data)
    for i = 0, count - 1 do entities[i + 1] = Entity.new(i) end
end

function love.run()
    love.load(love.arg.parseGameArguments(arg))
    local period = 1 / 60
    local due = love.timer.getTime()
    return function()
        love.event.pump()
        for name, a in love.event.poll() do
            if name == "quit" then return a or 0 end
        end
        if step then
            for i = 1, count do entities[i]:update() end
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0)
        if draw then
            for i = 1, count do
                local e = entities[i]
                love.graphics.draw(image, e.x, e.y)
            end
        end
        love.graphics.present()
        due = due + period
        local now = love.timer.getTime()
        if due > now then love.timer.sleep(due - now) else due = now end
    end
end
