s = "x\q"
