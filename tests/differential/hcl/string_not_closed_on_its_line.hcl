s = "abc
b = 1
