-- bench/peer/physics/main.lua: the peer's side of physics_peer_bench: 2,000 boxes falling into a pile on a
-- ground for 600 steps of 1/60 s (bench/physics_scene.cpp builds the same scene, in metres), timed in CPU
-- seconds around the steps; prints one line "ms_per_step <value>" and quits.
function love.load()
    love.physics.setMeter(1)
    local world = love.physics.newWorld(0, 10, true)
    local ground = love.physics.newBody(world, 0, 40, "static")
    love.physics.newFixture(ground, love.physics.newRectangleShape(80, 2))
    local box = love.physics.newRectangleShape(0.5, 0.5)
    for row = 0, 39 do
        for col = 0, 49 do
            local body = love.physics.newBody(world, -15 + col * 0.6 + (row % 2) * 0.1, 38 - row * 0.6, "dynamic")
            local fixture = love.physics.newFixture(body, box, 1)
            fixture:setFriction(0.2)
        end
    end
    local start = os.clock()
    for _ = 1, 600 do world:update(1 / 60) end
    local seconds = os.clock() - start
    io.write(string.format("ms_per_step %.4f\n", seconds * 1000 / 600))
    io.flush()
    love.event.quit()
end
