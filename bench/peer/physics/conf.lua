-- bench/peer/physics/conf.lua: the peer's settings for the physics benchmark: no window, only what the scene needs.
function love.conf(t)
    t.identity = "mincery-peer-physics"
    t.window = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.graphics = false
    t.modules.video = false
    t.modules.touch = false
end
