h = <<-EOT
    one
      two
    EOT
