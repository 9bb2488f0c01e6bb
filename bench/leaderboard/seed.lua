-- Fills a board through the API: each connection asks for an identity, then uploads a random
-- score with it, and so on. Every thread stops once its share of players is on the board.
-- Arguments: <players> <threads> <token file>; one token in 100 is kept in the file for upload.lua.
local threads = {}

function setup(thread)
    thread:set("id", #threads)
    table.insert(threads, thread)
end

function init(args)
    local players = tonumber(args[1])
    local threadCount = tonumber(args[2])
    share = math.floor(players / threadCount)
    if id < players % threadCount then
        share = share + 1
    end
    uploaded = 0
    tokens = {}
    keep = io.open(args[3], "a")
    math.randomseed(1000 + id)
end

function request()
    local token = table.remove(tokens)
    if token == nil then
        return wrk.format("POST", "/v1/identity")
    end
    if uploaded % 100 == 0 then
        keep:write(token, "\n")
        keep:flush()
    end
    local body = string.format('{"name":"player%d-%d","score":%d}', id, uploaded, math.random(0, 1000000))
    return wrk.format("POST", "/v1/boards/dinogrove-highscores/entries",
        {["Authorization"] = "Bearer " .. token, ["Content-Type"] = "application/json"}, body)
end

function response(status, headers, body)
    if status == 201 then
        table.insert(tokens, string.match(body, '"token":"([%w_-]+)"'))
    elseif status == 200 then
        uploaded = uploaded + 1
        if uploaded >= share then
            wrk.thread:stop()
        end
    end
end
