/* multi-line
   comment */
banner = <<EOF
Welcome
  to the gateway
EOF
policy = <<-EOT
    {
      "allow": ["read"]
    }
    EOT
// trailing
