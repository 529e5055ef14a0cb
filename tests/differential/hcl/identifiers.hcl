a.b-c_d = 1
_x = 2
x9 = 3
