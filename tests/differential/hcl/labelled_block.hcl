service "web" "blue" {
  x = 1
}
