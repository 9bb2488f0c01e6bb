-- The top-10 list of the game's board, as the game and the page ask for it.
wrk.path = "/v1/boards/dinogrove-highscores/top?limit=10"

function done(summary, latency, requests)
    local errors = summary.errors
    io.write(string.format("non-2xx or failed: %d status, %d connect, %d read, %d write, %d timeout\n",
        errors.status, errors.connect, errors.read, errors.write, errors.timeout))
end
