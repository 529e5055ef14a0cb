svc "a" "b" { x = 1 }
svc "c" { y = 2 }
