h = << EOF
x
EOF
