-- The bubble-wrap workload: a staggered sheet of 17 x 9 shaded bubbles on a backdrop,
-- a finger sweeping across it and popping what it touches, FRAMES frames (arg 1),
-- then quit. With 1 frame it measures a cold start to the first drawn frame.
local frames = tonumber(arg[2] or arg[1] or "1") or 1
local bubbles = {}
local drawn = 0

function love.load()
  local pitch = 120
  for r = 0, 16 do
    for c = 0, 8 do
      local x = c * pitch + ((r % 2 == 1) and pitch / 2 or 0) + 60
      local y = r * pitch * 0.866 + 120
      bubbles[#bubbles + 1] = {x = x, y = y, popped = false}
    end
  end
end

function love.update(dt)
  local t = drawn / 60
  local fx, fy = 540 + 480 * math.sin(t), 960 + 800 * math.sin(t * 0.37)
  for _, b in ipairs(bubbles) do
    if not b.popped and (b.x - fx) ^ 2 + (b.y - fy) ^ 2 < 3600 then b.popped = true end
  end
end

function love.draw()
  love.graphics.clear(0.85, 0.9, 0.95)
  for _, b in ipairs(bubbles) do
    if b.popped then
      love.graphics.setColor(0.75, 0.8, 0.86, 1)
      love.graphics.circle("fill", b.x, b.y, 48)
    else
      love.graphics.setColor(0.93, 0.96, 1, 1)
      love.graphics.circle("fill", b.x, b.y, 52)
      love.graphics.setColor(1, 1, 1, 0.8)
      love.graphics.circle("fill", b.x - 16, b.y + 16, 14)
    end
  end
  drawn = drawn + 1
  if drawn >= frames then love.event.quit() end
end
