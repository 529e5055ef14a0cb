h = <<EOF
x
  y
EOF
a = 1
