s = "caf\xe9"
