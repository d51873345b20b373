/**
 * What every room of the loader uses: how it refuses (one line and an exit
 * code), the runtime's release, and waiting for its own threads.
 */
package vrelrt.loader.base;
