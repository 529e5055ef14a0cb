s = "cost $5, $${x}, {y}, a$"
