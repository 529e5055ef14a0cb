h = <<EOF
text
