s = "caf\351"
