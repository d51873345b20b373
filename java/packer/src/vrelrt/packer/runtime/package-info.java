/**
 * The vendor's runtime image a shipment carries as jre\: what system it is
 * for, which modules it holds, the options it carries as its own, judged
 * before it is copied.
 */
package vrelrt.packer.runtime;
