h = <<EOF
EOF x
 EOFX
EOF
