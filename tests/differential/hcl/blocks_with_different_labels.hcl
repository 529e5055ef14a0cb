svc "a" { x = 1 }
svc "b" { y = 2 }
