#!/usr/bin/env bash
# `make fuzz`: runs every fuzz target of fuzz/ (built by the fuzz preset) for
# a while, one after the other, and prints a table of executions, coverage
# and findings.
#
#   KWZ_FUZZ_SECONDS   seconds per target (default 60)
#   KWZ_FUZZ_TARGETS   which targets (default: all, in fuzz/CMakeLists.txt order)
#
# The working corpus of each target lives in build/fuzz/corpus/<target> and
# grows from run to run; it starts from the committed seeds (fuzz/corpus)
# and from real certificates and signed files made here with openssl. A
# finding lands in build/fuzz/findings/<target>/ and fails the run: once
# fixed, it belongs in fuzz/reproducers/<target>/, which `make test` replays.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${KWZ_FUZZ_SECONDS:-60}
targets=${KWZ_FUZZ_TARGETS:-asn1_der x509_certificate signed_file}

# Real inputs, made with openssl: certificates of several key kinds and
# extensions, and signed files as other programs write them.
make_openssl_seeds() {
  local out=$build/seeds
  [ -f "$out/.complete" ] && return 0
  rm -rf "$out" && mkdir -p "$out"/{asn1_der,x509_certificate,signed_file} "$out/work"
  (
    cd "$out/work" || exit 1
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/C=ES/O=KWZ FUZZ/CN=KWZ FUZZ CA" -days 30 \
      -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem 2>/dev/null
    printf '%s\n' "[u]" "basicConstraints=critical,CA:false" "keyUsage=critical,digitalSignature,nonRepudiation" \
      "extendedKeyUsage=clientAuth,emailProtection" "subjectAltName=email:clerk@example.com,URI:http://127.0.0.1/" \
      "crlDistributionPoints=URI:http://127.0.0.1/ca.crl" "authorityInfoAccess=caIssuers;URI:http://127.0.0.1/ca.crt" \
      "certificatePolicies=1.3.6.1.4.1.99999.1" "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" > ext.cnf
    local n=0
    for key in "rsa:2048" "ec:<(openssl ecparam -name prime256v1)"; do
      n=$((n + 1))
      eval openssl req -newkey "$key" -nodes -keyout "u$n.key" \
        -subj "'/C=ES/serialNumber=IDCES-1234567${n}Z/CN=FUZZ PERSONA $n - NIF 1234567${n}Z'" -out "u$n.csr" 2>/dev/null
      openssl x509 -req -in "u$n.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -extfile ext.cnf -extensions u \
        -out "u$n.pem" 2>/dev/null
      openssl x509 -in "u$n.pem" -outform DER -out "$out/x509_certificate/user$n.der"
      cp "u$n.pem" "$out/x509_certificate/user$n.pem"
    done
    openssl x509 -in ca.pem -outform DER -out "$out/x509_certificate/ca.der"
    head -c 100 /dev/urandom > doc.bin
    sign() { openssl cms -sign -nodetach -binary -md sha256 -outform DER -in doc.bin "$@" 2>/dev/null; }
    sign -signer u1.pem -inkey u1.key -out one.der
    sign -signer u1.pem -inkey u1.key -signer u2.pem -inkey u2.key -out two.der
    sign -signer u1.pem -inkey u1.key -stream -out streamed.der
    openssl crl2pkcs7 -nocrl -certfile u1.pem -outform DER -out certs-only.der
    for f in one two streamed certs-only; do
      { printf '\000'; cat "$f.der"; } > "$out/signed_file/$f"
      cp "$f.der" "$out/asn1_der/$f.der"
    done
  ) || return 1
  rm -rf "$out/work"
  echo done > "$out/.complete"
}

make_openssl_seeds || { echo "fuzz: could not make the openssl seeds" >&2; exit 1; }

printf '\n%-18s %14s %10s %10s %8s %9s\n' target executions coverage features corpus findings
failed=0
for t in $targets; do
  fuzzer=$build/bin/${t}_fuzzer
  [ -x "$fuzzer" ] || { echo "fuzz: $fuzzer is missing (cmake --build --preset fuzz)" >&2; exit 1; }
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  # Longer inputs reach no more of a reader's code, and every run slows.
  case $t in
    signed_file) max_len=4096 ;;
    *) max_len=2048 ;;
  esac
  log=$build/logs/$t.log
  mkdir -p "$(dirname "$log")"
  "$fuzzer" "$corpus" "$root/fuzz/corpus/$t" "$build/seeds/$t" -max_total_time="$seconds" -max_len="$max_len" \
    -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  units=$(find "$corpus" -type f | wc -l)
  found=$(find "$findings" -type f | wc -l)
  printf '%-18s %14s %10s %10s %8s %9s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$units" "$found"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then failed=1; echo "  see $log and $findings" >&2; fi
done
exit $failed
