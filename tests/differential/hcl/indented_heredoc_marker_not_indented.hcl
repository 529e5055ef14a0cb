h = <<-EOF
  a
EOF
