server {
  port = 80
}
