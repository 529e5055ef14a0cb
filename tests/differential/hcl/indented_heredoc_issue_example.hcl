service = <<-EOF
    a
      b
  EOF
