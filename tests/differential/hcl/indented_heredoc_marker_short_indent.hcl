h = <<-EOF
  a
 EOF
