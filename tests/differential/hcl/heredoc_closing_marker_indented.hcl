h = <<EOF
x
  EOF
