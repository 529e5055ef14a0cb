log {
  level = "info"
  file  = "${path.root}/gateway.log"
}

listener "tcp" "public" {
  address = "0.0.0.0:8080"
  tls = { enabled = false, ciphers: [] }
}

rule { port = 80 }
rule { port = 443 }
