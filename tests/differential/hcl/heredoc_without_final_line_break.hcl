h = <<EOF
x
EOF