a = 1
a = "two"
