outer {
  inner "x" { a = 1 }
  inner { b = 2 }
}
