h = <<EOF
EOF
