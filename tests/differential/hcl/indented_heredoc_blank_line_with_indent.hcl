h = <<-EOT
    a
    
    b
    EOT
