svc "a" { x = 1 }
svc "b" { y = 2 }
svc { z = 3 }
