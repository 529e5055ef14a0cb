# hash
// slashes
/* block
   over lines */
a = 1 # after
b = 2 // after
/* before */ c = 3
