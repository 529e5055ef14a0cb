svc "a" "b" { x = 1 }
svc "a" { y = 2 }
