#!/bin/sh
# Runs a command in a user and network namespace of its own whose loopback carries the
# limited broadcast 255.255.255.255, so that a broadcast test reaches a peer on the same host
# and nothing leaves it. Exit 77 (skipped) where the system refuses user namespaces.
#   run_in_netns.sh <command> [arguments...]
if ! unshare -rn true 2>/dev/null; then
  echo "run_in_netns: user namespaces are refused here; skipped"
  exit 77
fi
exec unshare -rn sh -c '
  ip link set lo up &&
  ip route add broadcast 255.255.255.255 dev lo table local &&
  HRVS_NETNS_BROADCAST=1 exec "$@"' run_in_netns "$@"
