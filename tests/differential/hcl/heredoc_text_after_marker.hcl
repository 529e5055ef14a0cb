h = <<EOF x
EOF
