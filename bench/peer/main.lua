-- bench/peer/main.lua: the peer side of bench/peer_frame_bench: draws the picture of one of our frames from the
-- same PNG files and font, at 60 frames a second.
-- Usage: love bench/peer SCENE ART_FOLDER FONT_FILE [MUSIC_FILE]; SCENE is idle, menu, level or startup
-- (startup decodes every PNG of the game first, as our start-up does, then shows the menu).

local scene, artFolder, fontFile, musicFile
local images, quads = {}, {}
local font
local roomScale = 1

local function readFile(path)
    local f = assert(io.open(path, "rb"))
    local bytes = f:read("*a")
    f:close()
    return love.filesystem.newFileData(bytes, path)
end

local function image(name)
    if not images[name] then
        images[name] = love.graphics.newImage(love.image.newImageData(readFile(artFolder .. "/" .. name .. ".png")))
    end
    return images[name]
end

-- A strip of `frames` square frames side by side, as the game's sprites are stored.
local function frame(name, frames, index)
    local key = name .. "#" .. index
    if not quads[key] then
        local img = image(name)
        local w = img:getWidth() / frames
        quads[key] = love.graphics.newQuad(index * w, 0, w, img:getHeight(), img:getWidth(), img:getHeight())
    end
    return quads[key]
end

-- Our sprites are stored at 1/pixelSize of their room size; origin and scale are in room units.
local function sprite(name, frames, x, y, scale, originX, originY, pixelSize)
    local img = image(name)
    local k = scale * pixelSize
    love.graphics.draw(img, frame(name, frames, 0), x, y, 0, k, k, originX / pixelSize, originY / pixelSize)
end

local function button(name, x, y)
    sprite(name, 3, x, y, 0.2, 800, 250, 5)
end

local function textBox(x, y, width, height, text)
    love.graphics.setColor(0x00 / 255, 0x61 / 255, 0x8B / 255)
    love.graphics.rectangle("fill", x, y, width, height)
    love.graphics.setColor(0x00 / 255, 0x49 / 255, 0x68 / 255)
    love.graphics.rectangle("line", x - 10, y - 10, width + 20, height + 20)
    love.graphics.setColor(1, 1, 1)
    love.graphics.setFont(font)
    love.graphics.printf(text, x + 20, y + 20, width - 40, "left")
end

local food = {
    {"spr_carrot", 416, 448}, {"spr_carrot", 672, 448}, {"spr_potato", 928, 448}, {"spr_potato", 1184, 448},
    {"spr_lemon", 1440, 448}, {"spr_beef", 1696, 576}, {"spr_carrot", 160, 704}, {"spr_carrot", 416, 704},
    {"spr_carrot", 672, 704}, {"spr_potato", 928, 704}, {"spr_potato", 1184, 704}, {"spr_tomato", 1440, 704},
    {"spr_chicken", 1696, 832}, {"spr_carrot", 416, 960}, {"spr_carrot", 672, 960}, {"spr_potato", 928, 960},
    {"spr_potato", 1184, 960}, {"spr_tomato", 1440, 960},
}

local draw = {}

function draw.idle()
    love.graphics.clear(0, 0, 0)
end

function draw.menu()
    love.graphics.clear(0, 0, 0)
    love.graphics.push()
    love.graphics.scale(roomScale)
    love.graphics.draw(image("bck_menu"), 0, 0, 0, 2, 2)
    button("spr_start", 672, 672)
    button("spr_options", 672, 928)
    button("spr_levelselect", 1248, 672)
    button("spr_quit", 1248, 928)
    love.graphics.pop()
end
draw.startup = draw.menu

function draw.level()
    love.graphics.clear(0, 0, 0)
    love.graphics.push()
    love.graphics.scale(roomScale)
    love.graphics.draw(image("bck_standard"), 0, 0, 0, 2, 2)
    for _, f in ipairs(food) do sprite(f[1], 3, f[2], f[3], 0.2, 500, 500, 5) end
    button("spr_menu", 256, 96)
    sprite("spr_help", 3, 1824, 96, 0.2, 275, 275, 5)
    sprite("spr_chop", 1, 704, 96, 0.22, 900, 250, 5)
    sprite("spr_chop7", 1, 960, 96, 0.22, 175, 250, 5)
    sprite("spr_exclamation", 1, 1088, 96, 1, 20, 40, 1)
    textBox(200, 180, 1520, 100, "Level 14")
    textBox(450, 300, 1000, 160, "In a dish with chicken, there must be at least 2 carrots for each tomato.")
    love.graphics.pop()
end

function love.load(args)
    scene, artFolder, fontFile, musicFile = args[1], args[2], args[3], args[4]
    assert(draw[scene], "unknown scene " .. tostring(scene))
    local width, height = 1024, 576
    if scene == "idle" then width, height = 640, 480 end
    love.window.setMode(width, height, {vsync = 0, resizable = false})
    roomScale = width / 1920
    font = love.graphics.newFont(love.font.newRasterizer(readFile(fontFile), 36))
    if scene == "startup" then
        for line in io.popen("ls '" .. artFolder .. "'"):lines() do
            local name = line:match("^(.*)%.png$")
            if name then image(name) end
        end
    end
    if musicFile and scene ~= "idle" then
        local music = love.audio.newSource(readFile(musicFile), "stream")
        music:setLooping(true)
        music:setVolume(0.5)
        music:play()
    end
end

-- 60 frames a second, each frame waiting for its due time as our main loop does.
function love.run()
    love.load(love.arg.parseGameArguments(arg))
    local period = 1 / 60
    local due = love.timer.getTime()
    return function()
        love.event.pump()
        for name, a in love.event.poll() do
            if name == "quit" then return a or 0 end
        end
        love.graphics.origin()
        draw[scene]()
        love.graphics.present()
        due = due + period
        local now = love.timer.getTime()
        if due > now then love.timer.sleep(due - now) else due = now end
    end
end
