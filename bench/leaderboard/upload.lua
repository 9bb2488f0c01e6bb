-- Uploads a random score for a random player already on the board (tokens kept by seed.lua).
-- Argument: <token file>.
function init(args)
    tokens = {}
    for line in io.lines(args[1]) do
        table.insert(tokens, line)
    end
    math.randomseed(os.time())
    counter = 0
end

function request()
    counter = counter + 1
    local token = tokens[math.random(1, #tokens)]
    local body = string.format('{"name":"bench%d","score":%d}', counter, math.random(0, 1000000))
    return wrk.format("POST", "/v1/boards/dinogrove-highscores/entries",
        {["Authorization"] = "Bearer " .. token, ["Content-Type"] = "application/json"}, body)
end

function done(summary, latency, requests)
    local errors = summary.errors
    io.write(string.format("non-2xx or failed: %d status, %d connect, %d read, %d write, %d timeout\n",
        errors.status, errors.connect, errors.read, errors.write, errors.timeout))
end
