foo {
  b = 2
}
foo "baz" {
  a = 1
}
