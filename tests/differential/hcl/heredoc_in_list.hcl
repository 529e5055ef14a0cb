l = [<<EOF
x
EOF
, 2]
