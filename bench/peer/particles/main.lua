-- bench/peer/particles/main.lua: the peer side of bench/particle_peer_bench: 100,000 live particles of one
-- textured type whose colour, size and speed change over their life, on a 1280 x 720 window, updated and
-- drawn every frame at 60 frames a second; the same picture as bench/particle_scene.
-- Usage: love bench/peer/particles

local LIFE_STEPS, PER_STEP = 100, 1000  -- 100 x 1000 = 100,000 live once warm
local system

-- A soft white disk on transparent, 64 x 64, as the engine's disk shape.
local function diskImage()
    local data = love.image.newImageData(64, 64)
    data:mapPixel(function(x, y)
        local d = math.sqrt((x - 31.5) ^ 2 + (y - 31.5) ^ 2)
        local a = math.max(0, math.min(1, 31 - d))
        return 1, 1, 1, a
    end)
    return love.graphics.newImage(data)
end

function love.load()
    love.window.setMode(1280, 720, {vsync = 0, resizable = false})
    system = love.graphics.newParticleSystem(diskImage(), LIFE_STEPS * PER_STEP)
    system:setParticleLifetime(LIFE_STEPS / 60)
    system:setEmissionRate(PER_STEP * 60)
    system:setEmissionArea("uniform", 640, 360)
    system:setSpread(2 * math.pi)
    system:setSpeed(60, 180)           -- 1 .. 3 pixels a step
    system:setLinearDamping(0.5)       -- the speed falls over the life
    system:setSizes(0.2, 0.05)         -- and so does the size
    system:setColors(1, 1, 0, 1, 1, 0, 0, 0.2)  -- yellow to red, fading
    system:setPosition(640, 360)
    for _ = 1, LIFE_STEPS do system:update(1 / 60) end
end

function love.run()
    love.load()
    local period = 1 / 60
    local due = love.timer.getTime()
    return function()
        love.event.pump()
        for name, a in love.event.poll() do
            if name == "quit" then return a or 0 end
        end
        system:update(period)
        love.graphics.origin()
        love.graphics.clear(0, 0, 0)
        love.graphics.draw(system)
        love.graphics.present()
        due = due + period
        local now = love.timer.getTime()
        if due > now then love.timer.sleep(due - now) else due = now end
    end
end
