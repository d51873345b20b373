/**
 * Putting a shipment's files in place together: each staged beside its
 * final name, moved only once all are complete.
 */
package vrelrt.packer.staging;
