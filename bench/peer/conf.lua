-- bench/peer/conf.lua: the peer's settings for the frame benchmarks: no window until the scene asks for one.
function love.conf(t)
    t.identity = "mincery-peer-bench"
    t.window = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
    t.modules.touch = false
end
