-- bench/peer/instances/conf.lua: the peer's settings for the instance benchmark: no window until main.lua makes it.
function love.conf(t)
    t.identity = "mincery-peer-instances"
    t.window = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
    t.modules.touch = false
end
