# cb = 2
