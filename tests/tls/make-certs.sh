#!/usr/bin/env bash
# Makes the tests' certificates in FOLDER, all for www.kelvara.com unless
# said otherwise: a test CA (ca.pem, the only root the tests trust), and a
# key and certificate (NAME.key, NAME.pem) for each way a server can show
# itself:
#   good         signed by the test CA, also for the addresses 127.0.0.1
#                and ::1 (IP address entries)
#   dns-address  signed by the test CA, for "127.0.0.1" written as a DNS
#                name, which names no address
#   self-signed  signing itself
#   wrong-name   signed by the test CA, for other.example
#   expired      signed by the test CA, valid in 2020 only
#   untrusted    signed by another CA that nobody trusts
#   tests/tls/make-certs.sh FOLDER
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
host=www.kelvara.com

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

# Whether the ECDSA signature of the certificate $1 holds r and s of 32
# bytes each. Wine's certificate check (Wine 8, Debian 12's) takes r and s
# at the lengths they are encoded in: a signature whose r or s is shorter,
# one in about 128, fails there, and a test under Wine whose certificates
# had one would say "unknown issuer" now and then. Each certificate is
# signed again until its signature is whole, which any checker takes.
whole_signature() {
  local at
  at=$(openssl asn1parse -in "$1" | awk -F: '/BIT STRING/ {at = $1 + 0} END {print at}')
  openssl asn1parse -in "$1" -strparse "$at" |
    awk -F: '/INTEGER/ {n++; if (length($NF) != 64) short = 1} END {exit short || n != 2}'
}

# Runs the signing command given until the certificate $1 it makes has a
# whole signature.
sign_until_whole() {  # CERT COMMAND...
  local cert=$1
  shift
  "$@"
  until whole_signature "$cert"; do "$@"; done
}

ca() {  # NAME SUBJECT
  key "$1.key"
  sign_until_whole "$1.pem" \
    openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 3650 -out "$1.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}

# A certificate for NAME's subject alternative name DNS (and the further
# names EXTRA, such as ",IP:127.0.0.1"), signed by the CA ISSUER, valid
# from START to END (openssl ca's date form).
signed() {  # NAME DNS ISSUER START END [EXTRA]
  key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr"
  mkdir -p "db-$1"
  cat > "db-$1/ca.conf" <<CONF
[ca]
default_ca = test
[test]
database = db-$1/index.txt
new_certs_dir = db-$1
serial = db-$1/serial
default_md = sha256
policy = any
copy_extensions = none
x509_extensions = server
[any]
commonName = supplied
[server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:$2${6:-}
CONF
  sign_until_whole "$1.pem" sign_once "$@"
  rm -rf "db-$1" "$1.csr"
}

# One signing of signed()'s certificate, with a fresh serial number and
# database.
sign_once() {  # NAME DNS ISSUER START END
  openssl rand -hex 8 > "db-$1/serial"
  : > "db-$1/index.txt"
  openssl ca -batch -config "db-$1/ca.conf" -cert "$3.pem" -keyfile "$3.key" \
    -startdate "$4" -enddate "$5" -in "$1.csr" -out "$1.pem" -notext 2>/dev/null
}

ca ca "Kelvara Test CA"
ca other-ca "Nobody's CA"
signed good "$host" ca 20240101000000Z 20991231000000Z ",IP:127.0.0.1,IP:::1"
signed dns-address 127.0.0.1 ca 20240101000000Z 20991231000000Z
signed wrong-name other.example ca 20240101000000Z 20991231000000Z
signed expired "$host" ca 20200101000000Z 20201231000000Z
signed untrusted "$host" other-ca 20240101000000Z 20991231000000Z
key self-signed.key
sign_until_whole self-signed.pem \
  openssl req -x509 -new -key self-signed.key -subj "/CN=$host" -days 3650 \
  -addext "subjectAltName=DNS:$host" -out self-signed.pem
