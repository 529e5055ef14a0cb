h = <<EOF
x
EOF 
EOF
