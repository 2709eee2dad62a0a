-- A bubble-sheet peer for the frame and start-up benchmarks (bench/peers/run.sh).
function love.conf(t)
  t.window.width = 1080
  t.window.height = 1920
  t.window.vsync = 0
  t.modules.joystick = false
  t.modules.physics = false
end
