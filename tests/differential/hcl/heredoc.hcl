h = <<EOF
  keeps
indent
EOF
next = 1
