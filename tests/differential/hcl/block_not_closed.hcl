x {
  a = 1
